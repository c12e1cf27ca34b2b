#pragma once
// A status sprite for tests: one frame for every look the headband link
// gives the top bar's headset, Bluetooth and battery icons.
#include "platform/display.h"

#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

inline plat::Sprite* statusSprite(plat::Display& d) {
    const QStringList looks{"red", "grey", "green", "paused", "blue", "unknown", "pairing", "charging",
                            "25",  "50",   "75",    "95",     "100"};
    QImage sheet(10 * int(looks.size()), 10, QImage::Format_ARGB32);
    sheet.fill(Qt::gray);
    std::vector<plat::SpriteSequence> seqs;
    for (int i = 0; i < looks.size(); ++i) seqs.push_back({looks[i], {i + 1, i + 1}, 200, 0});
    auto s = d.newSprite(nullptr, std::make_shared<plat::ImageSheet>(sheet, 10, 10, int(looks.size())), seqs);
    s->setSequence("unknown");
    return s;
}
