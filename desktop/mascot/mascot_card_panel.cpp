// The card panel below the island: open, fit and close, and the settles that shrink it at the top anchor.
#include "desktop/mascot/mascot.hpp"

#include <algorithm>
#include <cmath>

#include "platform/log/log.hpp"

namespace tarvik::mascot {

namespace {

constexpr platform::Log log("mascot");
constexpr auto kWarning = platform::LogLevel::warning;

}  // namespace

PanelSlots Mascot::panel_slots() {
    return slots_;
}

Result<void> Mascot::panel_open(const PageSize& size) {
    // Outdates a pending settle, which would otherwise shrink or fold the panel being opened.
    ++folds_;
    const PanelSlot asked{size.max_height, size.code};
    PanelSlot applied = asked;
    slots_.requested = asked;
    // At the top anchor an opening does not shrink what is applied: with 440 applied and 320
    // asked, 440 stays, with the larger of both codes. This also covers an opening while a close
    // is waiting to settle.
    if (placed_.anchor == Anchor::top && slots_.applied) {
        applied = {std::max(slots_.applied->height, asked.height),
                   std::max(slots_.applied->code, asked.code)};
    }
    slots_.applied = applied;
    auto placed = place(applied.code, applied.height);
    if (!placed) {
        return fail(std::move(placed.error()));
    }
    return {};
}

Result<void> Mascot::panel_fit(double body, const PageSize& size) {
    // A body that is not strictly between 0 and the maximum gives the maximum: with 320, a body of
    // 200 stays 200, while 0, 500 and NaN all give 320.
    const double height = body > 0 && body < size.max_height ? body : size.max_height;
    const PanelSlot fitted{height, size.code};
    // Without an open panel the fit is ignored before folds_ changes, so a waiting close still
    // settles.
    if (!slots_.requested) {
        return {};
    }
    PanelSlot applied = fitted;
    slots_.requested = fitted;
    // At the top anchor the panel holds its peak while it shrinks: after a fit of 300, one of 200
    // is placed at 300 and settles to 200 after 580 ms. A larger fit is applied at once and
    // becomes the new peak.
    if (placed_.anchor == Anchor::top && slots_.peak) {
        const double peak_height =
            std::isnan(fitted.height) ? slots_.peak->height : std::max(slots_.peak->height, fitted.height);
        applied = {peak_height, std::max(slots_.peak->code, fitted.code)};
    }
    slots_.peak = applied;
    slots_.applied = applied;
    const std::uint64_t generation = ++folds_;
    auto placed = place(applied.code, applied.height);
    if (!placed) {
        return fail(std::move(placed.error()));
    }
    if (applied != fitted) {
        panels_.after(kFitSettle, [this, self = std::weak_ptr<Mascot*>(self_), generation, fitted] {
            if (self.lock()) {
                settle_fit(generation, fitted);
            }
        });
    }
    return {};
}

void Mascot::settle_fit(std::uint64_t generation, PanelSlot fitted) {
    if (folds_ != generation) {
        return;
    }
    // The peak comes down too, so the next fit is measured against the settled size and not the
    // old one.
    slots_.applied = fitted;
    slots_.peak = fitted;
    log.if_failed(kWarning, "fit the mascot to its panel", place(fitted.code, fitted.height));
}

Result<void> Mascot::panel_close() {
    const std::uint64_t generation = ++folds_;
    // Cleared at once, so a late panel_fit does nothing while the close waits. At the top anchor
    // applied and peak stay until settle_close.
    slots_.requested.reset();
    if (placed_.anchor == Anchor::top) {
        panels_.after(kCloseSettle, [this, self = std::weak_ptr<Mascot*>(self_), generation] {
            if (self.lock()) {
                settle_close(generation);
            }
        });
        return {};
    }
    slots_ = PanelSlots{};
    auto placed = place(kNoPanel, 0);
    if (!placed) {
        return fail(std::move(placed.error()));
    }
    return {};
}

void Mascot::settle_close(std::uint64_t generation) {
    if (folds_ != generation) {
        return;
    }
    // Read before the slots are cleared, because place still gets the old height along with
    // kNoPanel.
    const double former_height = slots_.applied ? slots_.applied->height : 0;
    slots_ = PanelSlots{};
    log.if_failed(kWarning, "fold the mascot's panel", place(kNoPanel, former_height));
}

}  // namespace tarvik::mascot
