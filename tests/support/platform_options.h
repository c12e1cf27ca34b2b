#pragma once
// Platform options for a test: offscreen, on virtual time, with every folder
// the app writes inside the test's temporary folder.
#include "platform/platform.h"

#include <QTemporaryDir>

inline plat::PlatformOptions offscreenPlatform(const QTemporaryDir& tmp) {
    plat::PlatformOptions o;
    o.virtualTime = true;
    o.offscreen = true;
    o.documentsDir = tmp.filePath("docs");
    o.temporaryDir = tmp.filePath("tmp");
    o.cachesDir = tmp.filePath("caches");
    o.exportDir = tmp.filePath("exported");
    return o;
}
