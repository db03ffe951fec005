import type { ApiClient } from "@tarvik/api/client";
import type { ClassRecord, LectureCard } from "@tarvik/api/records";
import type { Legal } from "../config";
import type { Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import type { SlidesPicker } from "../slides/slides-picker";
import type { UpdatesModel } from "../updates/updates-model";
import type { UpdateOffer } from "../updates/updates-view";
import type { IdentityModel, IdentityState } from "../auth/identity";
import type { ServiceStatus } from "../shared/logic/service-status";
import type { Stage } from "../lecture/stage";

// The main root's screens and what it hands each of them.

export type Screen = "home" | "followups" | "classes" | "class" | "review";
export type SettingsTab = "general" | "tarviks" | "notch" | "school" | "ai-apps" | "account";
export type Layout = "full" | "side" | "mini";

export interface LegalLinks extends Legal {
  // Opens through the platform's link opener; failures are ignored.
  open(url: string): void;
}

export interface UsageTaps {
  tap(action: string): void;
  changed(setting: string, value: unknown): void;
  // A lecture that could not be loaded, with why.
  lectureUnavailable(reason: string, status: number | null): void;
  // The account is gone: nothing of it is reported any more.
  forget(): void;
}

// A lecture to open in the review: from home, a class page, a search hit, a to-do, or the lecture just ended.
export interface ReviewRequest {
  lectureId: string;
  title: string | null;
  classId: string | null;
  anchorMs?: number;
  shortcut?: "recap" | "quiz";
  // The live cards of a lecture this window recorded, with `ended` set when it just ended.
  cards: LectureCard[];
  ended: boolean;
}

export interface MainScreenProps {
  platform: Platform;
  api: ApiClient;
  clock: Clock;
  identity: IdentityModel;
  // The identity record as it stood when this render began.
  who: IdentityState;
  stage: Stage;
  live: boolean;
  screen: Screen;
  onScreen(screen: Screen): void;
  openLecture(request: Omit<ReviewRequest, "cards" | "ended">): void;
  // Starts a lecture of the class with the slides picked for it (the service guesses when none were).
  startRecording(cls: ClassRecord): void;
  // Today's slides of the class pages, chosen before a start.
  classSlides: SlidesPicker;
  usage: UsageTaps;
  legal: LegalLinks;
  openSettings(tab?: SettingsTab): void;
  // The sign-out the screens start: records it, then signs out.
  signOut(): void;
  update: UpdateOffer;
  // The settings' version row reads and drives it.
  updates: UpdatesModel;
  installing: boolean;
  mcpUrl: string;
  sessionUrl: string;
  service: ServiceStatus;
}
