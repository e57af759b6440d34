#pragma once

// The message seam of the benchmarks that drive windows: every box is
// answered with OK and every modal window with Cancel, and counted, so that
// a timed run can check that it showed none.

#include "platform/ui/messageseam.h"

#include <QString>

namespace bench {

class QuietSeam : public ui::MessageSeam {
public:
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        ++boxes;
        last = request.code.isEmpty() ? request.text : request.code;
        return ui::MessageAnswer::Ok;
    }
    ui::InputAnswer inputBox(const ui::InputRequest&) override
    {
        ++boxes;
        return ui::InputAnswer::cancel();
    }
    int runModal(QDialog&) override
    {
        ++boxes;
        return 0;
    }
    int boxes = 0;
    QString last;
};

}  // namespace bench
