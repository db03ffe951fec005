import type { ApiClient } from "@tarvik/api/client";
import type { ClassRecord } from "@tarvik/api/records";
import type { Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import type { SlidesPicker } from "../slides/slides-picker";
import type { UpdatesModel } from "../updates/updates-model";
import type { UpdateOffer } from "../updates/updates-view";
import type { IdentityModel, IdentityState } from "../auth/identity";
import type { ServiceStatus } from "../shared/logic/service-status";
import type { Stage } from "../lecture/stage";
import type { LegalLinks, ReviewRequest, Screen, SettingsTab } from "../shared/logic/navigation";
import type { UsageTaps } from "../usage/usage-taps";

// Everything the main root hands its screens; the live page and the review still take all of it.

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
