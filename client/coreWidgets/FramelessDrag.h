#pragma once

class QWindow;

// The zones of a window that draws its own frame (the window system's
// hit-test codes), and the hand-over of a press in one of them to the window
// system's own move or resize.
class FramelessDrag
{
public:
    enum Zone : int {
        HitNone = 0,
        HitClient = 1,
        HitCaption = 2,
        HitLeft = 10,
        HitRight = 11,
        HitTop = 12,
        HitTopLeft = 13,
        HitTopRight = 14,
        HitBottom = 15,
        HitBottomLeft = 16,
        HitBottomRight = 17,
    };

    // Starts the move for the caption and the resize for a border; false
    // for any other zone and for a window not shown yet.
    static bool start(QWindow *window, int zone);
};
