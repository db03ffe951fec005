import { buildPlatform } from "../platform/bridge";
import { mount } from "./mount";
import { MascotRoot } from "./mascot-root";

const platform = buildPlatform({ rootElement: () => document.getElementById("root") });
mount(<MascotRoot platform={platform} />);
