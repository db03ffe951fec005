// The live lecture page, shown while a lecture starts, records or stops. The live page replaces this module's
// default export.
import { useStore } from "zustand";
import type { LectureModel } from "../../lecture/lecture-model";
import type { Layout, MainScreenProps } from "../screen-props";
import { Placeholder, PlaceholderButton } from "./placeholder";

export interface LiveScreenProps extends MainScreenProps {
  lecture: LectureModel;
  layout: Layout;
  onLayout(layout: Layout): void;
}

export default function LiveScreen({ stage, usage }: LiveScreenProps) {
  const started = useStore(stage.store, () => stage.started());
  return (
    <Placeholder title={started ? `Recording ${started.title}` : "Recording"}>
      <PlaceholderButton
        onClick={() => {
          usage.tap("record_stop");
          void stage.stop();
        }}
      >
        Stop
      </PlaceholderButton>
    </Placeholder>
  );
}
