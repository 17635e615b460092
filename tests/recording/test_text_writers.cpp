#include "recording_fixtures.h"

#include "hw/recorder_csv.h"
#include "hw/recorder_unv.h"

#include "support/python_oracle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace varn;
using namespace varn::test;

namespace {

QJsonObject config(const QTemporaryDir& dir)
{
    return QJsonObject{{"dir", dir.path()}, {"file_name", "export"}};
}

// Feeds the frames of the table, one value per channel each.
void feed_frames(fed_device& dev, const std::vector<std::vector<double>>& frames)
{
    const size_t first = dev.fed();
    dev.feed(frames.size(), [&](int c, size_t f) { return frames[f - first][size_t(c)]; });
}

// A reader of datasets 164 and 58 written from the format's description
// alone: it walks the file record by record at their fixed places (lines as
// any reader splits them, Unicode line separators included), takes values
// from fields of 13 characters, six to a line, and fails on any line that is
// not where the layout puts it.
const char* unv_reader = R"(
import json, sys
lines = sys.stdin.buffer.read().decode('utf-8').splitlines()
out, i = [], 0
def at(k, what, ok):
    if not ok:
        sys.exit('line %d (%s): %r' % (k, what, lines[k] if k < len(lines) else None))
while i < len(lines):
    at(i, 'dataset start', lines[i] == '    -1')
    kind = lines[i + 1]
    if kind == '   164':
        at(i + 2, 'units', lines[i + 2] == '         9USER_DEFINED')
        at(i + 5, 'dataset end', lines[i + 5] == '    -1')
        i += 6
        continue
    at(i + 1, 'dataset 58', kind == '    58')
    b = lines[i + 1:]
    at(i + 7, 'function', b[6].startswith('    1         0    1         0 NONE'))
    n = int(b[7][10:20])
    increment = float(b[7][43:56])
    at(i + 9, 'abscissa', b[8].startswith('        17'))
    values, k = [], 12
    while len(values) < n:
        at(i + 1 + k, 'data', len(b[k]) == 78)
        values += [float(b[k][j:j + 13]) for j in range(0, 78, 13)]
        k += 1
    at(i + 1 + k, 'dataset end', b[k] == '    -1')
    out.append({'name': b[1], 'count': n, 'increment': increment, 'values': values[:n], 'lines': k - 12})
    i += k + 2
print(json.dumps(out))
)";

// Python's own CSV reader, with this format's separator.
const char* csv_reader = R"(
import csv, io, json, sys
text = sys.stdin.buffer.read().decode('utf-8')
print(json.dumps(list(csv.reader(io.StringIO(text, newline=''), delimiter=';'))))
)";

} // namespace

TEST(recorder_csv, rows_are_byte_exact)
{
    struct
    {
        double rate;
        int step;
        std::vector<std::vector<double>> frames;
        QByteArray expected;
    } cases[] = {
        {4.0, 1, {{1, 2}, {3, 4}}, "time;a;b;\n0;1;2;\n0.25;3;4;"},
        // Six significant digits, exponent below -4 or from 6 on.
        {4.0, 1, {{0.5, 1e-5}, {123456789.0, -0.000123456}}, "time;a;b;\n0;0.5;1e-05;\n0.25;1.23457e+08;-0.000123456;"},
        // Thinned: every second frame, the time column at the written rate.
        {1000.0, 2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, "time;a;b;\n0;2;2;\n0.002;4;4;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QTemporaryDir dir;
        fed_device dev(2, c.rate);
        dev.input(0)->set_name("a");
        dev.input(1)->set_name("b");
        hw::recorder_csv rec(dev.channels());
        rec.set_samples_step(c.step);
        ASSERT_TRUE(rec.start(config(dir)));
        feed_frames(dev, c.frames);
        rec.stop();
        EXPECT_EQ(read_file(dir.filePath("export.csv")), c.expected);
    }
}

TEST(recorder_csv, fragments_repeat_the_header_and_continue_the_time)
{
    QTemporaryDir dir;
    fed_device dev(1, 2.0);
    dev.input(0)->set_name("x");
    auto rec = std::make_unique<hw::recorder_csv>(dev.channels());
    auto cfg = config(dir);
    cfg["fragment_time"] = 1.0;
    ASSERT_TRUE(rec->start(cfg));
    feed_frames(dev, {{1}, {2}, {3}});
    // Destroyed while writing: the file is completed as by stop.
    rec.reset();
    EXPECT_EQ(read_file(dir.filePath("export.csv")), "time;x;\n0;1;\n0.5;2;");
    EXPECT_EQ(read_file(dir.filePath("export.0001.csv")), "time;x;\n1;3;");
}

TEST(recorder_unv, python_reads_back_names_counts_increment_and_values)
{
    log_capture log;
    QTemporaryDir dir;
    fed_device dev(2, 1000.0);
    dev.input(0)->set_name(QString::fromUtf8("Вибрация подшипника"));
    dev.input(1)->set_name("b");
    // Nine frames into room for seven: the last two of each channel go.
    std::vector<std::vector<double>> frames;
    for (int f = 0; f < 9; ++f)
        frames.push_back({0.001 * (f + 1), -1.5e6 * f});
    auto rec = std::make_unique<hw::recorder_unv>(dev.channels(), 7);
    ASSERT_TRUE(rec->start(config(dir)));
    // The file opens with the first block, laid out in full.
    feed_frames(dev, {frames.front()});
    rec->wait_written();
    const qint64 laid_out = QFileInfo(rec->path()).size();
    feed_frames(dev, {frames.begin() + 1, frames.end()});
    rec->wait_written();
    EXPECT_EQ(QFileInfo(rec->path()).size(), laid_out);
    // Destroyed while writing: the buffered values still reach the file.
    rec.reset();

    const QByteArray file = read_file(dir.filePath("export.unv"));
    EXPECT_EQ(file.size(), laid_out);
    EXPECT_TRUE(file.startsWith("    -1\n   164\n         9USER_DEFINED\n"));
    EXPECT_TRUE(file.endsWith("\n    -1\n"));
    // The seventh value opens the second line, followed by placeholders.
    EXPECT_TRUE(file.contains("\n  7.00000e-03  0.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00\n"));
    EXPECT_EQ(log.lines_matching("further values are dropped"), 1);

    const auto datasets = QJsonDocument::fromJson(python(unv_reader, file)).array();
    ASSERT_EQ(datasets.size(), 2);
    for (int c = 0; c < 2; ++c) {
        const auto d = datasets[c].toObject();
        EXPECT_EQ(d["name"].toString(), dev.input(c)->name());
        EXPECT_EQ(d["count"].toInt(), 7);
        EXPECT_EQ(d["lines"].toInt(), 2);
        EXPECT_DOUBLE_EQ(d["increment"].toDouble(), 0.001);
        const auto values = d["values"].toArray();
        ASSERT_EQ(values.size(), 7);
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(values[k].toDouble(), frames[size_t(k)][size_t(c)], 1e-5 * std::abs(frames[size_t(k)][size_t(c)]))
                << "channel " << c << " value " << k;
    }
}

TEST(recorder_unv, long_channels_are_written_in_place_across_flushes)
{
    // More than a thousand lines per channel: each channel's buffer goes to
    // its own area several times.
    const size_t n = 7000;
    QTemporaryDir dir;
    fed_device dev(2, 100.0);
    hw::recorder_unv rec(dev.channels(), n);
    ASSERT_TRUE(rec.start(config(dir)));
    dev.feed(n, [](int c, size_t f) { return c == 0 ? double(f) : -double(f) / 8.0; }, 512);
    rec.stop();

    const auto datasets = QJsonDocument::fromJson(python(unv_reader, read_file(dir.filePath("export.unv")))).array();
    ASSERT_EQ(datasets.size(), 2);
    for (int c = 0; c < 2; ++c) {
        const auto values = datasets[c].toObject()["values"].toArray();
        ASSERT_EQ(values.size(), int(n));
        for (size_t k = 0; k < n; k += 997)
            EXPECT_DOUBLE_EQ(values[qsizetype(k)].toDouble(), c == 0 ? double(k) : -double(k) / 8.0) << c << " " << k;
        EXPECT_DOUBLE_EQ(values[qsizetype(n - 1)].toDouble(), c == 0 ? double(n - 1) : -double(n - 1) / 8.0);
    }
}

TEST(text_writers, names_with_separators_and_line_breaks_keep_the_layout)
{
    // In CSV a separator becomes a comma and a double quote an apostrophe;
    // in both formats every line break (CR LF as one) and control character
    // becomes a blank.
    const struct
    {
        QString name;
        QString csv;
        QString unv;
    } names[] = {
        {"a;b", "a,b", "a;b"},
        {"say \"hi\"", "say 'hi'", "say \"hi\""},
        {"\"quoted;\"", "'quoted,'", "\"quoted;\""},
        {"two\nlines", "two lines", "two lines"},
        {"cr\rand\r\nend\u2028", "cr and end ", "cr and end "},
        {QString::fromUtf8("Вибрация ü\t1"), QString::fromUtf8("Вибрация ü 1"), QString::fromUtf8("Вибрация ü 1")},
    };
    const int n = int(std::size(names));
    fed_device dev(n, 4.0);
    for (int c = 0; c < n; ++c)
        dev.input(c)->set_name(names[c].name);
    const std::vector<std::vector<double>> frames{
        {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}};

    QTemporaryDir dir;
    {
        hw::recorder_csv csv(dev.channels());
        hw::recorder_unv unv(dev.channels(), frames.size());
        ASSERT_TRUE(csv.start(config(dir)));
        ASSERT_TRUE(unv.start(config(dir)));
        feed_frames(dev, frames);
    }

    const auto rows = QJsonDocument::fromJson(python(csv_reader, read_file(dir.filePath("export.csv")))).array();
    ASSERT_EQ(rows.size(), 1 + int(frames.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const auto row = rows[r].toArray();
        // Time, one column per channel, and the empty field after the last
        // separator.
        ASSERT_EQ(row.size(), n + 2) << "row " << r;
        for (int c = 0; c < n; ++c) {
            if (r == 0)
                EXPECT_EQ(row[c + 1].toString(), names[c].csv);
            else
                EXPECT_EQ(row[c + 1].toString().toDouble(), frames[size_t(r - 1)][size_t(c)]);
        }
    }

    const auto datasets = QJsonDocument::fromJson(python(unv_reader, read_file(dir.filePath("export.unv")))).array();
    ASSERT_EQ(datasets.size(), n);
    for (int c = 0; c < n; ++c) {
        const auto d = datasets[c].toObject();
        EXPECT_EQ(d["name"].toString(), names[c].unv);
        const auto values = d["values"].toArray();
        ASSERT_EQ(values.size(), int(frames.size()));
        for (int k = 0; k < values.size(); ++k)
            EXPECT_EQ(values[k].toDouble(), frames[size_t(k)][size_t(c)]);
    }
}
