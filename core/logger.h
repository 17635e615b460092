#pragma once

#include "core/core_export.h"

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class QFile;
class QThread;

namespace varn {

enum log_level
{
    log_info = 0,
    log_warning = 1,
    log_error = 2,
    log_debug = 3,
};

// The process-wide log. Any thread calls the four static line calls; the one
// instance lives on a thread of its own, appends each line to rotating files
// "log_NNNN" in the log directory and forwards it to the log viewer.
//
// A line is "[LEVEL]::[dd.MM.yyyy]::[hh:mm:ss.zzz]::[tag]::text". Control
// characters in the tag and the text are written escaped ("\n", "\r", "\t",
// "\xHH"), so that one entry is always exactly one line of the file.
//
// When a line cannot be written (disk full, a rotation that cannot open the
// next file, ...), the failure is reported once through Qt's message output
// and the viewer, the line is kept, and every later line tries again (the
// file is reopened) and first writes what was kept.
class VARN_CORE_EXPORT logger : public QObject
{
    Q_OBJECT

public:
    enum file_size_unit
    {
        B = 0,
        KB = 1,
        MB = 2,
        GB = 3,
    };
    Q_ENUM(file_size_unit)

    static void init(const QString& directory, unsigned size, file_size_unit unit, unsigned last_lines);
    static bool initChecked(const QString& directory, unsigned size, file_size_unit unit, unsigned last_lines,
                            QString* error);
    static void info(const QString& tag, const QString& text);
    static void warning(const QString& tag, const QString& text);
    static void error(const QString& tag, const QString& text);
    static void debug(const QString& tag, const QString& text);
    static void close();
    static void shutdown();
    static logger* getInstance();

Q_SIGNALS:
    void sgn_info(QString tag, QString text);
    void sgn_warning(QString tag, QString text);
    void sgn_error(QString tag, QString text);
    void sgn_debug(QString tag, QString text);
    void sgn_send_to_viewer(QString level, QString date, QString time, QString tag, QString text);
    void sgn_reset_viewer();

public Q_SLOTS:
    void slt_get_last_string();
    void slt_info(QString tag, QString text);
    void slt_warning(QString tag, QString text);
    void slt_error(QString tag, QString text);
    void slt_debug(QString tag, QString text);
    void log(varn::log_level level = log_info, const QString& tag = QStringLiteral("FLUSH"),
             const QString& text = QStringLiteral("flush"));

protected:
    explicit logger(QObject* parent = nullptr);
    ~logger() override;

    QString get_date_string() const;
    QString get_time_string() const;
    QString get_level_string(varn::log_level level) const;
    static int get_file_size_unit(file_size_unit unit);

private:
    static QString find_last_file();
    static bool open_file();
    static void output_last_strings();
    static bool check_file_size(const QString& path);
    static QString file_name_for(quint64 index);

    bool set_up(const QString& directory, unsigned size, file_size_unit unit, unsigned last_lines, QString* error);
    void close_here();
    void write_pending();
    void report_failure(const QString& what);

    bool _ready = false;

    static QString _path;
    static QString _file_name;
    static QFile* _log_file;
    static QThread* _thread;
    static quint64 _max_file_size;
    static quint64 _max_index;
    static quint32 _max_last_string;
    static QList<QFileInfo> log_files_list;
};

} // namespace varn
