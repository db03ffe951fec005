import type { CSSProperties } from "react";
import { initialLectureState } from "../lecture/lecture-model";
import type { CardMessage } from "../lecture/messages";
import type { IslandLook } from "../platform/settings";
import { Cube } from "../shared/ui/mascot/cube";
import { PanelContent, type PanelActions } from "./panel-content";
import "../styles/island.css";

const SAMPLE_CARD: CardMessage = {
  type: "card",
  trigger: "question",
  at_ms: 1_860_000,
  concept: "photosynthesis",
  context: "Where does the oxygen in photosynthesis come from?",
  fragments: [
    { text: "Water is split in the light reactions", anchor_ms: 1_860_000, key: "split" },
    { text: "The carbon dioxide ends up in sugar", anchor_ms: 1_860_000, key: "sugar" },
  ],
  answer: "From water, not from carbon dioxide",
  key: "water",
};

const noop = () => undefined;
const NO_ACTIONS = new Proxy({}, { get: () => noop }) as PanelActions;

// The island as a still sample for the settings screens: the student's look (notch or pill) with the panel open
// on a card, a sample one unless given.
export function SampleIsland({ look, card = SAMPLE_CARD }: { look: IslandLook; card?: CardMessage }) {
  const style = { "--cp-notch-w": "185px", "--cp-notch-h": "32px" } as CSSProperties;
  return (
    <div className="cp-stage cp-sample" data-look={look} data-shape="open" style={style} inert aria-hidden="true">
      <div className="cp-island">
        <div className="cp-clip">
          <div className="cp-measure">
            <div className="cp-strip">
              <div className="cp-wing cp-wing-left">
                <Cube size={26} pose="alert" />
              </div>
              <div className="cp-wing cp-wing-right" data-tone="live">
                <span className="cp-time">31m</span>
              </div>
            </div>
            <div className="cp-panel">
              <PanelContent
                lecture={{ ...initialLectureState(), status: "recording", startedAt: 0, card }}
                stopAsked={false}
                big={false}
                wide={false}
                showTranscript={false}
                assistChord=""
                now={0}
                elsewhere={() => false}
                actions={NO_ACTIONS}
              />
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
