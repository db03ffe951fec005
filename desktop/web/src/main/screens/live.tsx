// The live lecture page, shown while a lecture starts, records or stops.
import { LivePage, type LivePageProps } from "../../live/live-page";

export type LiveScreenProps = LivePageProps;

export default function LiveScreen(props: LiveScreenProps) {
  return <LivePage {...props} />;
}
