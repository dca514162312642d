#include "tappables/Lessons.h"

#include <algorithm>

namespace sr {

void Lessons::Describe(Fields<Lessons>& f) {
  f.Add("LinePGO", &Lessons::LinePGO)
      .Add("TextPGO", &Lessons::TextPGO)
      .Add("TextTGO", &Lessons::TextTGO)
      .Add("TextGGO", &Lessons::TextGGO)
      .Add("Message", &Lessons::Message)
      .Add("MessageBox", &Lessons::MessageBox)
      .Add("TimeTapBox", &Lessons::TimeTapBox)
      .Add("TapBox", &Lessons::TapBox)
      .Add("SendCall", &Lessons::SendCall)
      .Add("WaitForEachLesson", &Lessons::WaitForEachLesson)
      .Add("Gives", &Lessons::Gives)
      .Operation("OnTouchDown", &Lessons::OnTouchDown)
      .Check([](Lessons& c, std::vector<std::string>& p) {
        if (c.TapBox) {
          if (!c.SendCall) p.push_back("SendCall: a tap box needs the object with the tutorial controller");
          else if (!c.SendCall->GetComponent<Lessons>()) p.push_back("SendCall: the object has no Lessons component");
          return;
        }
        if (!c.LinePGO) p.push_back("LinePGO: the controller needs its hint line");
        else if (!c.LinePGO->GetComponent<Image>()) p.push_back("LinePGO: the hint line has no Image");
        const std::pair<const char*, const Ref<GameObject>*> hints[] = {
            {"TextPGO", &c.TextPGO}, {"TextTGO", &c.TextTGO}, {"TextGGO", &c.TextGGO}};
        for (auto& [name, ref] : hints) {
          if (!*ref) p.push_back(std::string(name) + ": the controller needs this hint");
          else if (!(*ref)->GetComponent<Text>()) p.push_back(std::string(name) + ": the hint has no Text");
        }
        if (c.TimeTapBox < 0) p.push_back("TimeTapBox: must not be negative");
      });
}

Image* Lessons::Line() const { return LinePGO ? LinePGO->GetComponent<Image>() : nullptr; }

Text* Lessons::Hint(const Ref<GameObject>& go) const { return go ? go->GetComponent<Text>() : nullptr; }

// Fades change only alpha and are not clamped: the line overshoots its bounds a little.
void Lessons::RaiseLine() {
  if (Image* line = Line()) line->color.a += kFadeStep;
}

void Lessons::LowerLine() {
  if (Image* line = Line()) line->color.a -= kFadeStep;
}

void Lessons::CopyTo(const Ref<GameObject>& hint) {
  Image* line = Line();
  Text* text = Hint(hint);
  if (!line || !text) return;
  text->color = line->color;
  if (Image* plate = hint->GetComponent<Image>()) {
    float base = &hint == &TextPGO ? platePAlpha_ : &hint == &TextTGO ? plateTAlpha_ : plateGAlpha_;
    plate->color.a = base * std::clamp(text->color.a, 0.f, 1.f);
  }
}

void Lessons::Start() {
  if (TapBox) return;
  auto plateAlpha = [](const Ref<GameObject>& hint, float& out) {
    if (Image* plate = hint ? hint->GetComponent<Image>() : nullptr) {
      out = plate->color.a;
      // Hidden until its text fades in.
      plate->color.a = 0.f;
    }
  };
  plateAlpha(TextPGO, platePAlpha_);
  plateAlpha(TextTGO, plateTAlpha_);
  plateAlpha(TextGGO, plateGAlpha_);
  StartRoutine("iStart", iStart());
}

Routine Lessons::iStart() {
  co_await WaitSeconds{3.f};
  if (LinePGO) LinePGO->SetActive(true);
  if (TextPGO) TextPGO->SetActive(true);
  Process = 1;
  // A newcomer gets the second lesson only once the first is done (its hint gone), however
  // long that takes: the hints never stack or race each other.
  if (WaitForEachLesson)
    while (TextPGO && TextPGO->activeSelf()) co_await NextFrame{};
  co_await WaitSeconds{float(TimeTapBox)};
  if (TextTGO) TextTGO->SetActive(true);
  Process = 3;
}

void Lessons::TimePause() {
  if (TextPGO) TextPGO->SetActive(false);
}

// The timers overwrite the state whatever it is by then: that is how the two halves of the
// tutorial run side by side.
Routine Lessons::TimePause2() {
  co_await WaitSeconds{1.f};
  Process = 8;
}

Routine Lessons::TimePause3() {
  co_await WaitSeconds{5.f};
  Process = 7;
}

Routine Lessons::TimePause4() {
  co_await WaitSeconds{2.f};
  Process = 2;
}

void Lessons::OnTap() { OnTouchDown(); }

void Lessons::OnTouchDown() {
  if (!TapBox || !SendCall) return;
  if (auto* controller = SendCall->GetComponent<Lessons>()) controller->MessageBox += 1;
  // What the box teaches happens on the first tap: its pickup refills the reserve once.
  if (Gives && !Gives->activeSelf()) Gives->SetActive(true);
}

void Lessons::Update() {
  if (TapBox) return;
  Image* line = Line();
  if (!line) return;
  // Fixed order, each test reading Process afresh: a state entered here is acted on by a
  // later test of the same frame.
  if (Process == 1) {
    // From alpha 0 the fade takes about 20 frames, and the pane count is looked at only once it is
    // full.
    if (line->color.a < 1.f) {
      RaiseLine();
      CopyTo(TextPGO);
    } else if (Message >= 2) {
      Process = 0;
      StartRoutine("TimePause4", TimePause4());
    }
  }
  if (Process == 2) {
    if (line->color.a > 0.f) {
      LowerLine();
      CopyTo(TextPGO);
    } else {
      // Only the first hint goes; the line stays active because the later hints fade with it.
      TimePause();
      Process = 0;
      return;
    }
  }
  if (Process == 3) {
    if (line->color.a < 1.f) {
      RaiseLine();
      CopyTo(TextTGO);
    } else {
      Process = 4;
    }
  }
  if (Process == 4) {
    // A tap made before this state is already in the count, so the controller then moves on at
    // once.
    if (MessageBox >= 1) Process = 6;
  }
  if (Process == 6) {
    Text* second = Hint(TextTGO);
    if (second && second->color.a > 0.f) {
      // Copied before lowering, so the hint trails the line by one step: when the hint reaches
      // about 0, the line is already near -0.05.
      CopyTo(TextTGO);
      LowerLine();
    } else {
      Process = 0;
      StartRoutine("TimePause3", TimePause3());
      if (TextTGO) TextTGO->SetActive(false);
      if (TextGGO) TextGGO->SetActive(true);
    }
  }
  if (Process == 7) {
    Text* third = Hint(TextGGO);
    if (third && third->color.a < 1.f) {
      CopyTo(TextGGO);
      RaiseLine();
    } else {
      Process = 0;
      StartRoutine("TimePause2", TimePause2());
    }
  }
  if (Process == 8) {
    Text* third = Hint(TextGGO);
    if (third && third->color.a > 0.f) {
      CopyTo(TextGGO);
      LowerLine();
    } else {
      Process = 0;
      if (TextGGO) TextGGO->SetActive(false);
      if (LinePGO) LinePGO->SetActive(false);
      gameObject().SetActive(false);
    }
  }
}

}  // namespace sr
