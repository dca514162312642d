// Registers this folder's component kinds for scene files.
#pragma once

namespace sr {
void RegisterAdsComponents();
}
