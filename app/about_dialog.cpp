/*
 * Builds the about box by hand: a logo label, two text labels and a close button at fixed
 * positions, then fills the labels with the program title and an MD5 digest. `digest` feeds one
 * QCryptographicHash with the program file in the application directory and then with every ".so"
 * file found below it. `digest_text` turns the raw result into hex. The form struct is allocated
 * on the heap and owned through `_ui`, while its widgets are children of the dialog.
 */
#include "app/about_dialog.h"

#include "app/version.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

about_dialog::about_dialog(QWidget* parent)
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint)
    , _ui(new form)
{
    setObjectName(QStringLiteral("about_dialog"));
    resize(454, 247);
    // The fixed-size window hint and the fixed size policy together keep the box at the size set
    // above.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(tr("About"));
    _ui->logo = new QLabel(this);
    _ui->logo->setObjectName(QStringLiteral("label"));
    _ui->logo->setGeometry(10, 10, 221, 221);
    _ui->logo->setPixmap(QPixmap(QStringLiteral(":/icons/logo")));
    _ui->logo->setScaledContents(false);
    _ui->logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _ui->logo->setMargin(-20);
    _ui->app_label = new QLabel(QStringLiteral("TextLabel"), this);
    _ui->app_label->setObjectName(QStringLiteral("app_label"));
    _ui->app_label->move(240, 20);
    _ui->md5_label = new QLabel(QStringLiteral("TextLabel"), this);
    _ui->md5_label->setObjectName(QStringLiteral("md5_label"));
    _ui->md5_label->move(240, 80);
    _ui->close_button = new QPushButton(tr("Close"), this);
    _ui->close_button->setObjectName(QStringLiteral("close_button"));
    _ui->close_button->setGeometry(370, 210, 75, 24);
    // Close accepts the dialog, so `exec()` returns `QDialog::Accepted`.
    connect(_ui->close_button, &QPushButton::clicked, this, &QDialog::accept);

    _ui->app_label->setText(varn::app::program_title());
    // The digest runs here, synchronously, so every construction of the dialog reads the program
    // and all its libraries in full.
    _ui->md5_label->setText(QStringLiteral("md5: ") +
                            digest(QCoreApplication::applicationDirPath()));
    // The texts are longer than the form's placeholder.
    for (auto* label : {_ui->app_label, _ui->md5_label})
        label->setGeometry(label->x(), label->y(), width() - label->x() - 10, 16);
}

about_dialog::~about_dialog()
{
    // Only the struct is deleted; the labels and button are QObject children of the dialog and go
    // with it.
    delete _ui;
}

QString about_dialog::digest_text(const QByteArray& hash)
{
    QString text;
    // The `quint8` cast keeps bytes above 0x7f from turning negative. Base 16 writes 0x0a as "a"
    // and 0xff as "ff", so the text length depends on the hash.
    for (const char byte : hash)
        text += QString::number(quint8(byte), 16);
    return text;
}

QString about_dialog::digest(const QString& directory)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    auto add = [&](const QString& path) {
        QFile f(path);
        // A file that cannot be opened is skipped without notice; the digest still comes out but
        // covers fewer files.
        if (f.open(QIODevice::ReadOnly))
            hash.addData(&f);
    };
    // On this platform the program carries no suffix and the libraries end
    // in ".so": the program file "varn" itself (not whatever executable
    // runs, such as a test), then every library below, plug-ins included.
    add(directory + QStringLiteral("/varn"));
    // `QDir::Files` keeps directories matching "*.so" out of the list.
    QDirIterator it(directory, {QStringLiteral("*.so")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        add(it.next());
    return digest_text(hash.result());
}
