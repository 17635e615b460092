/*
 * Checks that the progress dialog's bar moves up by one per step from below its minimum, for
 * maxima of 1 and 5.
 */
#include "gui/progress.h"

#include <QtWidgets/QProgressBar>

#include <gtest/gtest.h>

namespace {

TEST(progress, reaches_its_maximum_after_maximum_plus_one_steps)
{
    for (int maximum : {1, 5}) {
        SCOPED_TRACE(maximum);
        varn::gui::progress dialog("Removing", maximum);
        auto* bar = dialog.findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), -1) << "one below the minimum before the first step";
        for (int i = 0; i < maximum; ++i)
            dialog.step();
        // With maximum 5, five steps reach 4 and the sixth reaches 5, so the first step sets 0.
        EXPECT_EQ(bar->value(), maximum - 1);
        dialog.step();
        EXPECT_EQ(bar->value(), maximum);
    }
}

} // namespace
