// The About window: the logo, the program's name and version, a notice and "OK".
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zimbor {

class TForm2 : public QDialog {
    Q_OBJECT

  public:
    explicit TForm2(QWidget* parent = nullptr);

  private:
    QLabel* Image1 = nullptr;        // the 100 x 100 logo
    QLabel* Label1 = nullptr;        // "Zimbor Converter"
    QLabel* Label2 = nullptr;        // the copyright notice
    QPushButton* Button1 = nullptr;  // "OK": closes the window with QDialog::Accepted
    QLabel* Label3 = nullptr;        // "Version 1.0", as the build's version header says
};

}  // namespace zimbor
