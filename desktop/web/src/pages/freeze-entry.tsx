import { FreezeModel } from "../freeze/freeze-model";
import { realClock } from "../lib/clock";
import { buildPlatform } from "../platform/bridge";
import { FreezeRoot } from "./freeze-root";
import { mount } from "./mount";

const platform = buildPlatform();
mount(<FreezeRoot model={new FreezeModel(platform, realClock)} />);
