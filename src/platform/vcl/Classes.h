#pragma once
// Containers of components: a data module (non-visual components) and a frame
// (a reusable panel placed on forms). Helpers that walk the components a
// container owns go into these recursively.

#include <QObject>
#include <QWidget>

namespace vcl {

class TDataModule : public QObject {
    Q_OBJECT
public:
    explicit TDataModule(QObject* owner = nullptr);
    ~TDataModule() override;
};

class TFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFrame(QWidget* parent = nullptr);
    ~TFrame() override;
};

} // namespace vcl
