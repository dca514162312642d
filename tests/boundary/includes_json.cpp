// Built as if it were a game component: it must not compile.
#include <nlohmann/json.hpp>
