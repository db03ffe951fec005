import { ApiClient } from "../api/client";
import { REST_BASE_URL } from "../config";
import { buildPlatform, smokeRecordSeconds } from "../platform/bridge";
import { developmentIdentity } from "../platform/sign-in";
import { MainRoot } from "./main-root";
import { mount } from "./mount";

// Only the development identity exists so far; a build with sign-in settings will bring its own client here.
const platform = buildPlatform({ authFactory: () => developmentIdentity() });
const api = new ApiClient({ baseUrl: REST_BASE_URL, getToken: () => platform.auth.token() });
const autoRecordSeconds = await smokeRecordSeconds();
mount(<MainRoot platform={platform} api={api} autoRecordSeconds={autoRecordSeconds} />);
