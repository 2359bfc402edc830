// The closing screen: the author's last word in a frame, a smile, the end.
#pragma once

#include "console/types.h"
#include "course/prose.h"
#include "screen/screen.h"

namespace kettochi::course {

inline constexpr console::Line kClosingTyped[] = {
    {36, {7, 10}, prose::kClosingNote[0]},  {36, {8, 10}, prose::kClosingNote[1]},
    {36, {9, 10}, prose::kClosingNote[2]},  {36, {10, 10}, prose::kClosingNote[3]},
    {36, {11, 10}, prose::kClosingNote[4]}, {36, {12, 10}, prose::kClosingNote[5]},
};

// Written whole right after the last line of the note.
inline constexpr std::string_view kFace = " (^_^) ";

Next closing(Session& session);

}  // namespace kettochi::course
