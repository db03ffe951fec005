import { buildPlatform } from "../platform/bridge";
import { FreezeRoot } from "./freeze-root";
import { mount } from "./mount";

const platform = buildPlatform();
mount(<FreezeRoot platform={platform} />);
