#pragma once

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;

// The about box: the logo, the program's name and version and one MD5
// digest over the program and its libraries, computed once on construction.
class about_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit about_dialog(QWidget* parent);
    ~about_dialog() override;

    // The digest of the program and every library file below `directory`,
    // in the order a recursive directory iterator gives them, as
    // `digest_text` writes it.
    static QString digest(const QString& directory);
    // Each byte in lower-case hex without a leading zero.
    static QString digest_text(const QByteArray& hash);

private:
    struct form
    {
        QLabel* logo;
        QLabel* app_label;
        QLabel* md5_label;
        QPushButton* close_button;
    };
    form* _ui;
};
