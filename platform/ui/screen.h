#pragma once

// The runtime's Screen object: the mouse pointer shown over every window of
// the program. Setting the hourglass twice and the default once leaves the
// default, as on the original platform.
inline constexpr int vbDefault = 0;
inline constexpr int vbArrow = 1;
inline constexpr int vbHourglass = 11;

class ScreenObject {
public:
    int MousePointer() const { return m_pointer; }
    void SetMousePointer(int pointer);

private:
    int m_pointer = vbDefault;
};

extern ScreenObject Screen;
