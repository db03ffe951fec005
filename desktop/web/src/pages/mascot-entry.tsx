import { realClock } from "../lib/clock";
import { createMascotPage } from "../mascot/mascot-page";
import { buildPlatform } from "../platform/bridge";
import { mount } from "./mount";
import { MascotRoot } from "./mascot-root";

const platform = buildPlatform();
mount(<MascotRoot page={createMascotPage(platform, realClock)} />);
