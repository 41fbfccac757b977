#include "coreWidgets/FixedPitchFont.h"

const QStringList &FixedPitchFont::families()
{
    // Each draws a Han character two Latin columns wide.
    static const QStringList names{
        QStringLiteral("WenQuanYi Zen Hei Mono"),
        QStringLiteral("Noto Sans Mono CJK SC"),
        QStringLiteral("Sarasa Mono SC"),
        QStringLiteral("NSimSun"),
    };
    return names;
}

QFont FixedPitchFont::textFont(const QFont &like)
{
    QFont font(families().first());
    font.setFamilies(families());
    if (like.pointSizeF() > 0)
        font.setPointSizeF(like.pointSizeF());
    else
        font.setPixelSize(like.pixelSize());
    // Without any of the families the matcher takes the system's
    // monospace font rather than the widget's proportional one.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}
