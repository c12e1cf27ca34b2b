#pragma once
// The form picker of the per-user settings: the single-choice list of
// selectGroupFromList under a second name, with the same options and result
// ({result "OK", input the chosen form name} or nothing on "Cancel").
#include "assessments/selectGroupFromList.h"

namespace assessments {

using SelectTaskFormFromList = SelectGroupFromList;

} // namespace assessments
