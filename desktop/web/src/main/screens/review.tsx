// Lecture review and the ask chat. The review screen replaces this module's default export.
import type { MainScreenProps, ReviewRequest } from "../screen-props";
import { Placeholder, PlaceholderButton } from "./placeholder";

export interface ReviewScreenProps extends MainScreenProps {
  // The lecture to show; a new request (a new object) opens it afresh.
  request: ReviewRequest;
}

export default function ReviewScreen({ request, onScreen }: ReviewScreenProps) {
  return (
    <Placeholder title={request.title ?? "Your recorded lecture"}>
      <PlaceholderButton onClick={() => onScreen("class")}>Back</PlaceholderButton>
    </Placeholder>
  );
}
