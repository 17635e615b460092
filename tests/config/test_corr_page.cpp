/*
 * Tests for the correlation correction page: the text reader that turns a reference file into
 * values, and the page widget that plots a corr node's reference, loads it from a file through a
 * scripted modal and sets the node's method. The reader tests pass fixed and random text through
 * an in-memory buffer. The page tests point QSettings at a private directory so the stored load
 * path starts empty, attach a node with set_node, then check the curve, the node's array and the
 * requests that scripted_modal recorded. Answers are queued on the scripted modal before the call
 * that opens the dialog, and they are consumed in order.
 */
#include "gui/config/corr/chart.h"
#include "gui/config/corr/chart_series.h"
#include "gui/config/corr/widget.h"

#include "core/analog_data.h"
#include "math/moving/corr.h"
#include "support/scripted_modal.h"

#include "chart/axis_horz.h"

#include <QtCore/QBuffer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace varn::test {
namespace {

using gui::modal;
using math::moving::corr;
using page = gui::config::corr::widget;

// Opens the bytes in Text mode so "\r\n" reaches read_values as "\n"; the buffer lives only for
// this call.
std::vector<double> read(const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return gui::config::corr::chart::read_values(buffer);
}

// The cases pin the rules: a line that is not one whole number is skipped ("abc", "1 2", "3;4"), a
// decimal comma is rejected ("1,5"), blanks around a number are trimmed, and reading stops at the
// first empty line, so "\n1\n" gives nothing.
TEST(corr_file, one_number_per_line_in_c_notation_until_the_first_empty_line)
{
    const struct
    {
        const char* text;
        std::vector<double> values;
    } cases[] = {
        {"1.5\nabc\n2.5\n\n3.5", {1.5, 2.5}},
        {"1,5\n1,500\n", {}},
        {"  -2e3 \r\n4.25\r\n", {-2000.0, 4.25}},
        {"1 2\n3;4\n5\n", {5.0}},
        // A reference made of NaN or infinity would poison every correlation.
        {"nan\ninf\n-inf\n7", {7.0}},
        {"", {}},
        {"\n1\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.values) << c.text;
}

TEST(corr_file, random_bytes_give_finite_values_and_no_crash)
{
    // The seed is fixed and printed so a failing round can be replayed; the assertion checks only
    // that every value is finite, not which values come out.
    const unsigned seed = 20261215;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    // Digits, separators, the letters of nan and inf, CR and two non-text bytes; sizeof minus one
    // leaves out the terminating zero so it is never picked.
    const char alphabet[] = "0123456789.,eE+- \t\nnaif\r\x01\xff";
    for (int round = 0; round < 500; ++round) {
        QByteArray text;
        // Lengths run from 0 to 199, so empty input is among the rounds.
        const int n = int(random() % 200);
        for (int i = 0; i < n; ++i)
            text.append(alphabet[random() % (sizeof alphabet - 1)]);
        for (double v : read(text))
            ASSERT_TRUE(std::isfinite(v)) << text.toHex().toStdString();
    }
}

// A correction page showing a correlation channel of a 100 Hz source, with
// the settings of a private directory.
struct page_fixture : ::testing::Test
{
    QTemporaryDir dir;
    analog_data source{100.0};
    corr* node = new corr(&source, corr::fft, false);
    std::unique_ptr<page> widget;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings().remove(page::path_key());
        widget = std::make_unique<page>();
        widget->resize(600, 400);
        widget->show();
    }
    void TearDown() override { widget.reset(); }

    gui::config::corr::chart_series* curve() const { return widget->curve_chart()->curve(); }
    std::vector<double> reference() const
    {
        std::vector<double> values;
        // get_array_y writes through the inserter, so the node's whole reference is copied in
        // order.
        node->get_array_y(std::back_inserter(values));
        return values;
    }
    QString write(const QString& name, const QByteArray& text) const
    {
        // QFile closes on destruction, so the text is flushed before the path is handed to the
        // page.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }
    QPushButton* load_button() const
    {
        // The button is found by its visible text, not an object name.
        for (auto* b : widget->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Load"))
                return b;
        return nullptr;
    }
};

// At 100 Hz point i sits at i / 100 s, so 200 values run from 0 to 1.99 s and the axis bounds
// follow those ends.
TEST_F(page_fixture, a_reference_of_200_values_at_100_hz_shows_200_points_10_ms_apart)
{
    std::vector<double> values(200);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(double(i) * 0.1);
    node->set_array_y(values.cbegin(), values.cend());
    widget->set_node(node);
    ASSERT_EQ(curve()->size(), 200);
    for (int i = 0; i < 200; ++i) {
        ASSERT_NEAR(curve()->at_x(i), i * 0.01, 1e-12);
        ASSERT_DOUBLE_EQ(curve()->at_y(i), values[size_t(i)]);
    }
    EXPECT_EQ(curve()->name(), QStringLiteral("array y"));
    EXPECT_EQ(curve()->color(), QColor(Qt::red));
    auto* x = widget->curve_chart()->axis_x();
    EXPECT_NEAR(x->lower_boundary(), 0.0, 1e-12);
    EXPECT_NEAR(x->upper_boundary(), 1.99, 1e-12);
    EXPECT_NEAR(x->min(), 0.0, 1e-9);
    EXPECT_NEAR(x->max(), 1.99, 1e-9);

    // An empty reference clears the curve; channels handed to the chart add
    // nothing.
    std::vector<double> none;
    node->set_array_y(none.cbegin(), none.cend());
    widget->set_node(node);
    EXPECT_EQ(curve()->size(), 0);
    // add_ad is given the source, yet the chart still holds one series: only the reference curve.
    widget->curve_chart()->add_ad(&source);
    EXPECT_EQ(widget->curve_chart()->series_count(), 1);
}

TEST_F(page_fixture, load_stores_the_chosen_path_seeds_the_next_dialog_and_replaces_the_reference)
{
    widget->set_node(node);
    const QString first = write(QStringLiteral("curve.txt"), "1.5\nabc\n2.5\n\n3.5");
    const QString second = write(QStringLiteral("other.csv"), "4\n5\n6\n");
    scripted_modal user;
    // Three answers in order: the first path for the button click, the second for the direct
    // load_array call, then a cancel for the third call.
    user.then(modal::answer::path(first)).then(modal::answer::path(second)).then(modal::answer::cancel());
    load_button()->click();
    EXPECT_EQ(reference(), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(curve()->size(), 2);
    EXPECT_EQ(QSettings().value(page::path_key()).toString(), first);
    widget->load_array();
    EXPECT_EQ(reference(), (std::vector<double>{4.0, 5.0, 6.0}));
    // Cancelled: nothing changes.
    widget->load_array();
    EXPECT_EQ(reference(), (std::vector<double>{4.0, 5.0, 6.0}));
    EXPECT_EQ(QSettings().value(page::path_key()).toString(), second);

    // Each dialog is seeded with the path stored by the previous accepted load: empty, then first,
    // then second.
    ASSERT_EQ(user.requests().size(), 3u);
    const auto& q = user.requests()[0];
    EXPECT_EQ(q.kind, modal::kind::open_file);
    EXPECT_EQ(q.parent, widget.get());
    EXPECT_EQ(q.title, QStringLiteral("Select file"));
    EXPECT_EQ(q.value, QString());
    EXPECT_EQ(q.filter, QStringLiteral("Text files (*.txt);;CSV files (*.csv)"));
    EXPECT_EQ(user.requests()[1].value, first);
    EXPECT_EQ(user.requests()[2].value, second);
}

TEST_F(page_fixture, a_file_that_cannot_be_opened_is_reported_and_changes_nothing)
{
    std::vector<double> values{1.0, 2.0, 3.0};
    node->set_array_y(values.cbegin(), values.cend());
    widget->set_node(node);
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    scripted_modal user;
    // The only request expected is the error box, answered with Ok.
    user.then(modal::answer::pressed(QMessageBox::Ok));
    // The path is in the private directory but never written, so opening it fails; the reference
    // keeps its three values and the curve its three points.
    widget->curve_chart()->load_file(missing);
    ASSERT_EQ(user.requests().size(), 1u);
    EXPECT_EQ(user.requests()[0].title, QStringLiteral("Loading error"));
    EXPECT_EQ(user.requests()[0].text, QStringLiteral("Can't open file ") + missing);
    EXPECT_EQ(user.requests()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(user.requests()[0].parent, nullptr);
    EXPECT_EQ(reference(), values);
    EXPECT_EQ(curve()->size(), 3);
}

TEST_F(page_fixture, the_hidden_method_selector_follows_and_sets_the_node)
{
    auto* combo = widget->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isVisible());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("fft"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("faltung"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("factor"));
    // The method is set before set_node, which must move the hidden selector to the node's method,
    // index 2.
    node->set_method(corr::factor);
    widget->set_node(node);
    EXPECT_EQ(combo->currentIndex(), 2);
    widget->set_method(1);
    EXPECT_EQ(node->method(), corr::faltung);
    // Index 7 is past the three entries and leaves the node at faltung.
    widget->set_method(7);
    EXPECT_EQ(node->method(), corr::faltung);
}

TEST_F(page_fixture, a_deleted_node_is_never_used_again)
{
    widget->set_node(node);
    // Deleting the node after set_node must clear the chart's node; loading a file still redraws
    // the curve, and set_method must not reach the deleted node.
    delete node;
    node = nullptr;
    EXPECT_EQ(widget->curve_chart()->node(), nullptr);
    const QString file = write(QStringLiteral("curve.txt"), "1\n2\n3\n");
    widget->curve_chart()->load_file(file);
    EXPECT_EQ(curve()->size(), 3);
    widget->set_method(2);
}

} // namespace
} // namespace varn::test
