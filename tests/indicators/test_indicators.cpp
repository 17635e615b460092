// The indicators on live channels: a software generator delivers on its own
// thread, the measurements compute there, and the labels change only through
// the queued results.
#include "indicator_fixtures.h"

#include "gui/freq_indicator.h"
#include "gui/vac_indicator.h"
#include "gui/vdc_indicator.h"

#include "support/device_rig.h"

#include <QtGui/QPalette>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using varn::test::label_text;
using varn::test::live_generator;
using varn::test::wait_until;

// Generous: under a sanitizer on a loaded machine a window of 0.1 s of
// signal may take a while to arrive.
constexpr int patience_ms = 20000;

struct period_case
{
    double hz;
    const char* value;
    const char* annotation;
};

// The period turns to milliseconds only below 1 ms. The generator starts 10°
// into its sine, so no sample lies on the crossing level and every period is
// a whole number of samples.
TEST(freq_indicator, shows_frequency_and_period_of_a_generator_channel)
{
    live_generator g(10000.0);
    ASSERT_TRUE(g.started);
    g.input()->set_phase(10.0);
    varn::gui::freq_indicator ind(nullptr, g.input());
    EXPECT_EQ(label_text(ind, "name"), "freq:");
    EXPECT_EQ(label_text(ind, "unit"), "Hz");

    for (const period_case& c : {period_case{50, "50", "period: 0.02 S"}, period_case{2000, "2000", "period: 0.5 mS"},
                                 period_case{1000, "1000", "period: 0.001 S"}}) {
        g.input()->set_freq(c.hz);
        EXPECT_TRUE(wait_until(
            [&] { return label_text(ind, "value") == c.value && label_text(ind, "annotation") == c.annotation; },
            patience_ms))
            << c.hz << " Hz: " << label_text(ind, "value").toStdString() << " / "
            << label_text(ind, "annotation").toStdString();
    }

    // A constant: no crossings, a frequency of 0, and the period stays as
    // it was.
    g.input()->set_freq(0.0);
    EXPECT_TRUE(wait_until([&] { return label_text(ind, "value") == "0"; }, patience_ms)) << label_text(ind, "value").toStdString();
    EXPECT_EQ(label_text(ind, "annotation"), "period: 0.001 S");
}

// "rms: <r> <unit>\nσ: <s> <unit>" taken apart.
struct ac_annotation
{
    double rms = NAN;
    double sigma = NAN;
    QString unit;
};

ac_annotation parse(const QString& text)
{
    ac_annotation a;
    const auto lines = text.split(QLatin1Char('\n'));
    if (lines.size() != 2)
        return a;
    const auto first = lines[0].split(QLatin1Char(' '));
    const auto second = lines[1].split(QLatin1Char(' '));
    if (first.size() != 3 || second.size() != 3 || first[0] != "rms:" || second[0] != QString(QChar(0x03C3)) + ":" ||
        first[2] != second[2])
        return a;
    a.rms = first[1].toDouble();
    a.sigma = second[1].toDouble();
    a.unit = first[2];
    return a;
}

// A sine of amplitude A = 2 on a channel whose reference is r = 0.001. In dB
// the big number and the RMS line are against r, σ against 1:
// 20·log10(2/0.001) = 66.0206, 20·log10(√2/0.001) = 63.0103,
// 20·log10(2/√2) = 3.0103. Linear: 2, and √2 for both lines.
TEST(vac_indicator, amplitude_rms_and_sigma_in_db_and_volts)
{
    live_generator g(10000.0);
    ASSERT_TRUE(g.started);
    g.input()->set_reference(0.001);
    g.input()->set_ampl(2.0);
    g.input()->set_freq(50.0);
    varn::gui::vac_indicator ind(nullptr, g.input());
    EXPECT_EQ(label_text(ind, "name"), "Vac:");

    struct expected
    {
        int unit;
        const char* text;
        double a, rms, sigma;
    };
    for (const expected& e : {expected{1, "dB", 66.0206, 63.0103, 3.0103}, expected{0, "V", 2.0, 1.41421, 1.41421}}) {
        ind.set_unit(e.unit);
        EXPECT_EQ(label_text(ind, "unit"), e.text);
        ac_annotation seen;
        const bool arrived = wait_until(
            [&] {
                seen = parse(label_text(ind, "annotation"));
                return std::abs(label_text(ind, "value").toDouble() - e.a) < 1e-3 &&
                       std::abs(seen.rms - e.rms) < 1e-3 && std::abs(seen.sigma - e.sigma) < 1e-3;
            },
            patience_ms);
        EXPECT_TRUE(arrived) << e.text << ": " << label_text(ind, "value").toStdString() << " / "
                             << label_text(ind, "annotation").toStdString();
        EXPECT_EQ(seen.unit, e.text);
    }
}

// The big number: the shorter of fixed and exponent notation, 5 significant
// digits.
TEST(indicator, value_text_has_five_significant_digits)
{
    varn::gui::vdc_indicator ind(nullptr, nullptr);
    const std::pair<double, const char*> cases[] = {
        {49.99999, "50"}, {0.1, "0.1"}, {123456.0, "1.2346e+05"}, {0.00001234, "1.234e-05"}, {-3.25, "-3.25"},
        {99999.0, "99999"}, {0.0001, "0.0001"}, {INFINITY, "inf"},
    };
    for (const auto& [v, text] : cases) {
        ind.set_value(v);
        EXPECT_EQ(label_text(ind, "value"), text) << v;
    }
    EXPECT_TRUE(ind.findChild<QLabel*>("annotation")->isHidden());
    EXPECT_EQ(label_text(ind, "name"), "Vdc:");
    EXPECT_EQ(label_text(ind, "unit"), "V");
}

// The labels take the channel's colour, and follow it.
TEST(indicator, labels_follow_the_channel_colour)
{
    varn::test::device_rig rig(1000.0);
    rig.input()->set_name(QStringLiteral("shaft"));
    varn::gui::vdc_indicator ind(nullptr, rig.input());
    EXPECT_EQ(label_text(ind, "input"), "shaft");
    for (int rgb : {0x12ab34, 0xff0000}) {
        rig.input()->set_color(rgb);
        for (const char* name : {"input", "name", "value", "unit", "annotation"})
            EXPECT_EQ(ind.findChild<QLabel*>(name)->palette().color(QPalette::WindowText), QColor(QRgb(rgb))) << name;
    }
}

// A measured channel deleted under the indicator: it is dropped with its
// measurement, and the indicator measures the next one it is given.
TEST(indicator, follows_the_deletion_of_its_channel)
{
    varn::test::device_rig rig(1000.0, 2);
    varn::gui::vdc_indicator ind(nullptr, rig.input(0));
    rig.feed({std::vector<double>(200, 3.25), std::vector<double>(200, -1.5)});
    EXPECT_TRUE(wait_until([&] { return label_text(ind, "value") == "3.25"; }));

    delete rig.input(0);
    // Whatever was still on its way from the deleted channel's measurement
    // is dropped; the text stays.
    QCoreApplication::processEvents();
    EXPECT_EQ(label_text(ind, "value"), "3.25");

    ind.add_ad(rig.input(0));
    rig.feed({std::vector<double>(200, -1.5)});
    EXPECT_TRUE(wait_until([&] { return label_text(ind, "value") == "-1.5"; }));
}

} // namespace
