/*
 * Creates all the administration dialogs together as members of one object, handing each the parts
 * of a single Deps it needs. Dialogs that open a picker share the one held here instead of making
 * their own.
 */
#include "assessments/adminDialogs.h"

#include "core/utils.h"
#include "platform/platform.h"

namespace assessments {

// Members are built in the order the class declares them, whatever the order here. The user picker
// goes to manageAdmins and the form picker to setUserConfig, so both pickers belong ahead of those
// two in the class. Within each pair of braces, the named fields must follow the order of their
// struct, or the code does not compile.
AdminDialogs::AdminDialogs(Deps d)
    : selectUsersFromList({.platform = d.platform, .toolkit = d.toolkit, .strings = d.strings, .layout = d.layout}),
      listWithYesNo({.platform = d.platform, .toolkit = d.toolkit, .strings = d.strings, .layout = d.layout}),
      selectGroupFromList({.platform = d.platform, .strings = d.strings, .layout = d.layout}),
      selectTaskFormFromList({.platform = d.platform, .strings = d.strings, .layout = d.layout}),
      manageAdmins({.platform = d.platform,
                    .state = d.state,
                    .toolkit = d.toolkit,
                    .busy = d.busy,
                    .picker = selectUsersFromList,
                    .cloudDeps = d.cloudDeps,
                    .strings = d.strings,
                    .layout = d.layout}),
      setUserConfig({.platform = d.platform,
                     .toolkit = d.toolkit,
                     .formPicker = selectTaskFormFromList,
                     .forms = d.forms,
                     .strings = d.strings,
                     .layout = d.layout}),
      enterGroupNameWithUserList({.platform = d.platform,
                                  .toolkit = d.toolkit,
                                  .busy = d.busy,
                                  .cloudDeps = d.cloudDeps,
                                  .strings = d.strings,
                                  .layout = d.layout}),
      enterEmail({.platform = d.platform, .strings = d.strings, .layout = d.layout}),
      enterEmailWithConfig({.platform = d.platform, .strings = d.strings, .layout = d.layout}),
      taskForm({.scenes = d.platform.scenes()}) {}

// Members are destroyed in reverse order of declaration, so a picker declared ahead of the dialog
// that uses it also outlives that dialog.
AdminDialogs::~AdminDialogs() = default;

} // namespace assessments
