#pragma once
// The splash window shown while the program starts; the same window is the About box.

#include <QDialog>

class QFrame;
class QLabel;

class TFrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* owner = nullptr);
    ~TFrmSplash() override;

    QFrame* Panel_Splash;
    QLabel* ImgSplash;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label_Version;
    // A click closes the window (the About box); at start-up clicks do nothing.
    bool bCanCloseOnClick = false;

    // Shows the window at once unless the command line asked for no splash.
    void ShowIfNecessary();
    void Panel_SplashClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

extern TFrmSplash* FrmSplash;
