// Ad network interfaces and the desktop's local stand-ins (filled in with the ads work).
#pragma once

namespace sr {}
