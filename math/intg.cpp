/*
 * Cascaded running integrator: each sample times 1/rate feeds the first stage, and every further
 * stage adds the updated running value of the stage before it.
 */
#include "math/intg.h"

namespace varn::math {

intg::intg(analog_data* source, bool hidden)
    : taps_channel(source, hidden)
{
    if (!source)
        return;
    set_name(tr("integrator"));
    init();
}

intg::~intg()
{
    prepare_deleting();
}

void intg::process(std::vector<double>& block, double rate)
{
    const double dt = 1.0 / rate;
    for (double& x : block) {
        double a = dt * x;
        for (double& s : _stages) {
            a += s;
            s = a;
        }
        x = a;
    }
}

} // namespace varn::math
