// Link button: hands its link to the platform's opener, which takes web links only.
#include "menu/LinkButton.h"

#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/services/app.h"
#include "platform/core/toast.h"

namespace sr {

void LinkButton::Describe(Fields<LinkButton>& f) {
  f.Add("Link", &LinkButton::Link).Operation("Tap", &LinkButton::Tap);
  f.Check([](LinkButton& b, std::vector<std::string>& p) {
    if (!IsSafeWebLink(b.Link)) p.push_back("Link: " + QuoteName(b.Link) + " is not an http or https link");
  });
}

void LinkButton::Tap() { OpenLink(world(), Link); }

}  // namespace sr
