// Page controller and arrows: the ring of pages, the slide clips, the medal fade and the gate
// that keeps one page step at a time.
#include "menu/Base.h"

#include "menu/BasisWay.h"
#include "platform/services/quote.h"
#include "platform/core/world.h"
#include "platform/services/log.h"
#include "common/scene_bits.h"

namespace sr {

using namespace run;

void Base::Describe(Fields<Base>& f) {
  f.Add("AssembleInt", &Base::AssembleInt)
      .Add("ObjectAssemble", &Base::ObjectAssemble)
      .Add("TapUp", &Base::TapUp)
      .Add("TapDown", &Base::TapDown)
      .Add("PageController", &Base::PageController)
      .Add("NoLooper", &Base::NoLooper)
      .Add("Rooms", &Base::Rooms)
      .Asset("aRight1", &Base::aRight1, "animclip")
      .Asset("aRight2", &Base::aRight2, "animclip")
      .Asset("aLeft1", &Base::aLeft1, "animclip")
      .Asset("aLeft2", &Base::aLeft2, "animclip")
      .Asset("SoundL", &Base::SoundL, "sound")
      .Asset("SoundR", &Base::SoundR, "sound")
      .Asset("SoundSlide", &Base::SoundSlide, "sound")
      .Add("StarsRe", &Base::StarsRe)
      .Add("Med", &Base::Med)
      .Asset("MedSprites", &Base::MedSprites, "picture")
      .Add("ThisMed", &Base::ThisMed)
      .Add("ThisMedReset", &Base::ThisMedReset)
      .Add("PontWay", &Base::PontWay)
      .Add("WayObject", &Base::WayObject)
      .Operation("Tap", &Base::Tap)
      .Operation("GoTo", &Base::GoTo);
  f.Check([](Base& b, std::vector<std::string>& p) {
    bool arrow = b.TapUp || b.TapDown;
    // The role is the scene's word, never the object's name: renaming an object must not turn
    // the page controller into a medal holder.
    bool medal = !b.PageController;
    if (b.TapUp && b.TapDown) p.push_back("TapUp: set together with TapDown; an arrow steps one way");
    if (b.PageController && arrow)
      p.push_back("PageController: set together with " + std::string(b.TapUp ? "TapUp" : "TapDown") +
                  "; the page controller is not an arrow");
    if (b.Rooms.empty()) p.push_back("Rooms: empty; the ring needs at least one page");
    for (size_t i = 0; i < b.Rooms.size(); ++i) {
      if (!b.Rooms[i]) p.push_back("Rooms[" + std::to_string(i) + "]: empty");
      else NeedOn<Animation>(b.Rooms[i], "Rooms", p);
    }
    if (b.StarsRe.size() != b.Rooms.size())
      p.push_back("StarsRe: " + std::to_string(b.StarsRe.size()) + " entries for " + std::to_string(b.Rooms.size()) +
                  " pages; give one key (or \"Non\") per page");
    if (medal) {
      if (!b.Med) p.push_back("Med: empty, but this object shows the medal");
      if (b.MedSprites.size() < 4)
        p.push_back("MedSprites: " + std::to_string(b.MedSprites.size()) + " pictures; the medal needs 4 (0..3 stars)");
    }
    if (!arrow) return;
    if (!b.ObjectAssemble) p.push_back("ObjectAssemble: empty, but an arrow steps the page controller");
    else if (Base* c = b.ObjectAssemble->GetComponent<Base>(); !c)
      p.push_back("ObjectAssemble: object " + QuoteName(b.ObjectAssemble->name()) + " has no Base");
    else if (!c->PageController)
      p.push_back("ObjectAssemble: the Base on object " + QuoteName(b.ObjectAssemble->name()) +
                  " is not the page controller (its PageController is not set)");
    else if (c->Rooms.size() != b.Rooms.size())
      p.push_back("Rooms: " + std::to_string(b.Rooms.size()) + " pages, but the page controller on \"" +
                  b.ObjectAssemble->name() + "\" lists " + std::to_string(c->Rooms.size()));
    if (!b.PontWay) p.push_back("PontWay: empty, but an arrow's taps wait on its alpha");
    if (!b.WayObject) p.push_back("WayObject: empty, but an arrow moves the page indicator");
    else if (BasisWay* w = b.WayObject->GetComponent<BasisWay>(); !w)
      p.push_back("WayObject: object " + QuoteName(b.WayObject->name()) + " has no BasisWay");
    else if (w->PointPosition.size() < b.Rooms.size())
      p.push_back("WayObject: its PointPosition has " + std::to_string(w->PointPosition.size()) + " slots for " +
                  std::to_string(b.Rooms.size()) + " pages");
    if (b.TapUp && (!b.aRight1 || !b.aRight2)) p.push_back("aRight1: the forward arrow needs aRight1 and aRight2");
    if (b.TapDown && (!b.aLeft1 || !b.aLeft2)) p.push_back("aLeft1: the back arrow needs aLeft1 and aLeft2");
  });
}

int Base::StoredStars(const std::string& key) {
  int v = prefs().GetInt(key, 0);
  if (v >= 0 && v <= 3) return v;
  // The store is a file the player can edit; one warning per key is enough.
  if (warned_.insert(key).second)
    Log::Warn("menu: stored stars under " + QuoteName(key) + " are " + std::to_string(v) + ", not 0..3; shown as 0");
  return 0;
}

// Without an image, or with too few pictures, the old picture simply stays.
void Base::SetMedPicture(int stars) {
  if (Med && stars >= 0 && size_t(stars) < MedSprites.size()) Med->sprite = MedSprites[size_t(stars)];
}

void Base::Start() {
  if (!StarsRe.empty()) ThisMed = StoredStars(StarsRe[0]);
  if (!PageController) SetMedPicture(ThisMed);
}

Base* Base::Controller() const { return ObjectAssemble ? ObjectAssemble->GetComponent<Base>() : nullptr; }

// With 5 pages, index 4 becomes 5 and wraps to 0. Arrow and controller each wrap by their own
// Rooms, which is why Describe demands equal lengths.
void Base::AssembleFA() {
  AssembleInt = AssembleInt + 1;
  if (AssembleInt >= int(Rooms.size())) AssembleInt = 0;
}

// With 5 pages, index 0 goes to 4. An empty ring gives -1, which Step's range tests catch.
void Base::AssembleFD() {
  if (AssembleInt <= 0) AssembleInt = int(Rooms.size()) - 1;
  else AssembleInt = AssembleInt - 1;
}

void Base::Tap() {
  if (!TapUp && !TapDown) return;
  Base* controller = Controller();
  if (!controller || !PontWay) return;
  if (PontWay->color.a <= 0.9f || !NoLooper) return;
  // Both arrows can be tapped in one frame, before the indicator's alpha starts to fall:
  // the controller's own flag keeps the second from starting a step over the first.
  if (controller->moving_) return;
  NoLooper = false;
  controller->moving_ = true;
  ownsMove_ = true;
  // The other arrow may have moved the ring since this one last stepped. If this arrow still holds
  // 1 while the controller is at 2, a back step must land on 1, not 0. The routine reads the
  // index, so the copy comes first.
  AssembleInt = controller->AssembleInt;
  if (TapUp) {
    StartRoutine("UpBlockF", UpBlockF());
    PlayOnce(gameObject(), SoundR);
  }
  if (TapDown) {
    StartRoutine("DownBlockF", DownBlockF());
    PlayOnce(gameObject(), SoundL);
  }
  if (BasisWay* way = WayObject ? WayObject->GetComponent<BasisWay>() : nullptr) {
    way->GoInNew = float(AssembleInt);
    way->Process = 1;
  }
}

void Base::GoTo(int page) {
  if (page < 0 || size_t(page) >= Rooms.size()) {
    Log::Warn("menu: no page " + std::to_string(page) + " of " + std::to_string(Rooms.size()));
    return;
  }
  goTo_ = page;
}

void Base::Update() {
  if (TapUp || TapDown) {
    // A drag across the screen turns the page as the arrow on its far side would: dragging
    // the page to the left brings the next one in. The window decides what counts as a drag.
    for (Vec2 travel : world().input().swipes)
      if ((TapUp && travel.x < 0.f) || (TapDown && travel.x > 0.f)) Tap();
    return;
  }
  if (goTo_ < 0 || moving_) return;
  const int n = int(Rooms.size());
  if (goTo_ == AssembleInt || n == 0) {
    goTo_ = -1;
    return;
  }
  const int forward = ((goTo_ - AssembleInt) % n + n) % n;
  const bool up = forward <= n - forward;
  // The arrows keep their own gates (the indicator's fade, a step under way): a step they
  // refuse now is asked for again next frame.
  for (Base* arrow : world().FindComponents<Base>())
    if (arrow->Controller() == this && (up ? arrow->TapUp : arrow->TapDown) && arrow->isActiveAndEnabled()) {
      arrow->Tap();
      break;
    }
}

Routine Base::UpBlockF() { return Step(true); }
Routine Base::DownBlockF() { return Step(false); }

Routine Base::Step(bool forward) {
  auto page = [this](int i) { return i >= 0 && size_t(i) < Rooms.size() ? Rooms[size_t(i)] : Ref<GameObject>(); };
  // The clip pairs are crossed: going forward the leaving page plays aRight2 and the arriving one
  // aRight1, going back they play aLeft1 and aLeft2.
  PlayClip(page(AssembleInt), forward ? aRight2 : aLeft1);
  if (forward) AssembleFA();
  else AssembleFD();
  PlayClip(page(AssembleInt), forward ? aRight1 : aLeft2);
  PlayOnce(gameObject(), SoundSlide);
  co_await WaitSeconds{0.333f};
  const std::string key = size_t(AssembleInt) < StarsRe.size() ? StarsRe[size_t(AssembleInt)] : "Non";
  ThisMed = StoredStars(key);
  // 1 fades the medal out, swaps its picture and fades it in; -1, for a page keyed "Non", only
  // fades it out.
  ThisMedReset = key != "Non" ? 1 : -1;
  NoLooper = true;
  ownsMove_ = false;
  // The controller moves only now, after the slide, and its flag drops last, so the next tap
  // copies the new index.
  if (Base* controller = Controller()) {
    if (forward) controller->AssembleFA();
    else controller->AssembleFD();
    controller->moving_ = false;
  }
}

void Base::OnDisable() {
  // A step cut short by deactivation must not leave the ring shut for good.
  if (!ownsMove_) return;
  ownsMove_ = false;
  NoLooper = true;
  // The controller's index was not advanced yet, so the next tap starts again from the old page.
  if (Base* controller = Controller()) controller->moving_ = false;
}

void Base::FixedUpdate() {
  if (!Med) return;
  Image& m = *Med;
  if (ThisMedReset == 1) {
    if (m.color.a > 0.f) {
      m.fillAmount = m.fillAmount - 0.1f;
      m.color.a = m.color.a - 0.1f;
    } else {
      // The test for 2 follows below, so the fade in begins within this same call, already with
      // the new picture.
      ThisMedReset = 2;
      SetMedPicture(ThisMed);
    }
  }
  if (ThisMedReset == 2) {
    if (m.color.a < 1.f) {
      m.fillAmount = m.fillAmount + 0.1f;
      m.color.a = m.color.a + 0.1f;
    } else {
      ThisMedReset = 0;
    }
  }
  if (ThisMedReset == -1) {
    if (m.color.a > 0.f) {
      m.fillAmount = m.fillAmount - 0.1f;
      m.color.a = m.color.a - 0.1f;
    } else {
      ThisMedReset = 0;
    }
  }
}

}  // namespace sr
