/*
 * Supplies the nine band names as one comma-separated text.
 */
#include "platform/orv_bluetooth.h"

namespace plat {

QString orvBandNamesText() {
    return QStringLiteral("Delta,Theta,Low Alpha,High Alpha,SMR,Low Beta,Beta,High Beta,Gamma");
}

}   // namespace plat
