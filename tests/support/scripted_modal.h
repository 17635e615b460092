#pragma once

#include "gui/modal.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace varn::test {

// Stands in for the user at every modal dialog the system opens: while it
// lives, each dialog is recorded and answered from the queue, first in first
// out. A dialog without a queued answer fails the test and is cancelled; an
// answer left over when it ends fails the test too (a dialog that was
// expected never opened). Header only: any test linking varn_gui can use it.
class scripted_modal
{
public:
    scripted_modal()
        : _previous(gui::modal::set_responder([this](const gui::modal::request& q) { return respond(q); }))
    {
    }

    ~scripted_modal()
    {
        gui::modal::set_responder(std::move(_previous));
        EXPECT_TRUE(_answers.empty()) << _answers.size() << " queued answer(s) never asked for";
    }

    scripted_modal(const scripted_modal&) = delete;
    scripted_modal& operator=(const scripted_modal&) = delete;

    scripted_modal& then(const gui::modal::answer& a)
    {
        _answers.push_back(a);
        return *this;
    }

    const std::vector<gui::modal::request>& requests() const { return _requests; }

private:
    gui::modal::answer respond(const gui::modal::request& q)
    {
        _requests.push_back(q);
        if (_answers.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << q.title.toStdString() << "\": \"" << q.text.toStdString()
                          << "\"";
            return gui::modal::answer::cancel();
        }
        const gui::modal::answer a = _answers.front();
        _answers.pop_front();
        return a;
    }

    gui::modal::responder _previous;
    std::deque<gui::modal::answer> _answers;
    std::vector<gui::modal::request> _requests;
};

} // namespace varn::test
