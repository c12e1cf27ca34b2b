#pragma once
// The options of an app that a benchmark runs: offscreen, on virtual time,
// silent, every folder inside the given temporary one, no outside services.
#include "app/App.h"

#include <QTemporaryDir>

inline AppOptions benchAppOptions(const QTemporaryDir& dir) {
    AppOptions o;
    o.platform.documentsDir = dir.filePath("Documents");
    o.platform.temporaryDir = dir.filePath("tmp");
    o.platform.cachesDir = dir.filePath("caches");
    o.platform.secretsFile = dir.filePath("private/secrets.json");
    o.platform.virtualTime = true;
    o.platform.offscreen = true;
    o.platform.audioOutput = false;
    o.config = cloud::ServiceConfig{};
    o.randomSeed = 1;
    return o;
}
