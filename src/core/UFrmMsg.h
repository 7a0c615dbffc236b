#pragma once
// The error window: one modal window per message.

#include <QDialog>
#include <QString>

class TFrmMsg : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMsg(QWidget* owner);
    ~TFrmMsg() override;

    bool WithCancelButton = false;

    // The only entry: shows the message modally and returns the modal result.
    int ShowAsError(const QString& msg);

private:
    QString FErrorText;
    QString FOriginalText;
};
