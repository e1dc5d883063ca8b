// The wizard's dialogs in the user's text size. The templates give 8 points,
// and a dialog's units follow its font, so a template given a larger font
// grows as a whole: a user who chose larger text for messages gets the
// dialogs in that size, laid out as at 8 points, with nothing cut.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

// The size in whole points of a font `height` pixels high (a LOGFONT's
// height, either sign) at `dpi`; a half rounds down, so that a font
// between two sizes keeps the smaller (8.25-point Tahoma stays 8). 0 when
// either is not positive.
int font_points(int height, int dpi);

// The point size a dialog whose template gives `template_points` is shown
// in for a user whose message font has `message_points`: the larger, but
// at most twice the template's, so that the wizard still fits a small
// screen.
int dialog_points(int template_points, int message_points);

// Where the point size of an extended dialog template (DIALOGEX) with a
// font lies: the offset of its 16-bit field. Nothing for a template without
// a font, of the old form, or cut short.
std::optional<std::size_t> font_size_offset(std::span<std::byte const> dialog_template);

// Raises the font of `dialog_template` to `dialog_points` of its own size
// and `message_points`; a template without a font stays as it is.
void follow_message_font(std::span<std::byte> dialog_template, int message_points);
