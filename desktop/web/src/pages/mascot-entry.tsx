import { realClock } from "../shared/logic/clock";
import { createMascotPage } from "../mascot/mascot-page";
import { buildPlatform } from "../platform/bridge";
import { startWindowDrags } from "../platform/drag-regions";
import { nativeIpc } from "../platform/ipc";
import { mount } from "./mount";
import { MascotRoot } from "./mascot-root";

const ipc = nativeIpc();
const platform = buildPlatform({ ipc });
startWindowDrags(document, ipc);
mount(<MascotRoot page={createMascotPage(platform, realClock)} />);
