#pragma once
// A form holding one PL/SQL editor and nothing else, made unseen to run the PL/SQL
// analyzer over a text (a package specification read for the completion).

#include <QWidget>

namespace editor { class TSyntaxMemo; }

class TFrmSynMemoOnly : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSynMemoOnly(QWidget* owner = nullptr);
    ~TFrmSynMemoOnly() override;

    editor::TSyntaxMemo* SynMemo1;
};
