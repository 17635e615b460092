/*
 * Differentiates a channel block by block through a chain of first differences, one per stage,
 * scaled by the sample rate.
 */
#include "math/diff.h"

namespace varn::math {

diff::diff(analog_data* source, bool hidden)
    : taps_channel(source, hidden)
{
    if (!source)
        return;
    set_name(tr("differentiator"));
    init();
}

diff::~diff()
{
    prepare_deleting();
}

void diff::process(std::vector<double>& block, double rate)
{
    for (double& x : block) {
        double a = x;
        // Each stage keeps its previous input. With one stage at rate 1000, inputs 1 then 3 give
        // (3−1)·1000 = 2000.
        for (double& s : _stages) {
            const double in = a;
            a -= s;
            s = in;
        }
        x = a * rate;
    }
}

} // namespace varn::math
