import type { ClassRecord } from "@tarvik/api/records";
import type { Stage } from "../lecture/stage";
import type { ReviewRequest } from "../shared/logic/navigation";
import type { ServiceStatus } from "../shared/logic/service-status";
import type { AccountMenuProps } from "../settings/account-menu";
import type { SlidesPicker } from "../slides/slides-picker";
import type { UpdateOffer } from "../updates/updates-view";

// What the home shell and its pages take of the app (the sidebar's account menu takes its own part).
export interface HomeScreenProps extends AccountMenuProps {
  service: ServiceStatus;
  stage: Stage;
  openLecture(request: Omit<ReviewRequest, "cards" | "ended">): void;
  // Starts a lecture of the class with the slides picked for it (the service guesses when none were).
  startRecording(cls: ClassRecord): void;
  // Today's slides of the class pages, chosen before a start.
  classSlides: SlidesPicker;
  update: UpdateOffer;
  installing: boolean;
}
