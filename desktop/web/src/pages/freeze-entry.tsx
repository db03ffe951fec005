import { FreezeModel } from "../freeze/freeze-model";
import { realClock } from "../shared/logic/clock";
import { buildPlatform } from "../platform/bridge";
import { startWindowDrags } from "../platform/drag-regions";
import { nativeIpc } from "../platform/ipc";
import { FreezeRoot } from "./freeze-root";
import { mount } from "./mount";

const ipc = nativeIpc();
const platform = buildPlatform({ ipc });
startWindowDrags(document, ipc);
mount(<FreezeRoot model={new FreezeModel(platform, realClock)} />);
