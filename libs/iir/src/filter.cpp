/*
 * Builds a filter from a family and a type, then turns a flat block of doubles into named design
 * parameters, in the order that layout gives for that family and type, and hands them to design.
 * The sections, outcome and reason of the latest attempt are kept.
 */
#include "iir/filter.h"

namespace iir {

// A type that offers reports as unavailable for the family falls back to lowpass.
filter::filter(iir::family f, iir::type t)
    : _family(f)
    , _type(offers(f, t) ? t : type::lowpass)
{
}

iir::outcome filter::set_params(std::span<const double> block)
{
    // The whole block is stored, even values past the layout and blocks that fail.
    _params.assign(block.begin(), block.end());
    const auto names = layout(_family, _type);
    result r;
    // A short block fails here without calling design. Extra values past the layout are ignored.
    if (block.size() < names.size()) {
        r.outcome = outcome::failed;
        r.reason = "the parameter block is too short";
    } else {
        design_parameters s;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const double v = block[i];
            switch (names[i]) {
            case parameter::rate: s.rate = v; break;
            case parameter::order: s.order = v; break;
            case parameter::frequency: s.frequency = v; break;
            case parameter::width: s.width = v; break;
            case parameter::gain: s.gain = v; break;
            case parameter::ripple: s.ripple = v; break;
            case parameter::stop: s.stop = v; break;
            case parameter::q: s.q = v; break;
            case parameter::slope: s.slope = v; break;
            }
        }
        r = design(_family, _type, s);
    }
    _sections = std::move(r.sections);
    _outcome = r.outcome;
    _reason = std::move(r.reason);
    return _outcome;
}

} // namespace iir
