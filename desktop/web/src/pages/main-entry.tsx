import { ApiClient } from "../api/client";
import { readBuildConfig, serviceAddresses } from "../config";
import { buildPlatform, smokeRecordSeconds } from "../platform/bridge";
import { developmentIdentity } from "../platform/sign-in";
import { MainRoot } from "./main-root";
import { mount } from "./mount";
import { refuseDroppedFiles } from "./dropped-files";

const config = readBuildConfig();
const platform = buildPlatform({ authFactory: () => developmentIdentity() });
const api = new ApiClient({ baseUrl: config.restBase, getToken: () => platform.auth.token() });
const autoRecordSeconds = await smokeRecordSeconds();
refuseDroppedFiles(document);
const { sessionUrl, mcpUrl, legal } = serviceAddresses(config.restBase);
mount(<MainRoot platform={platform} api={api} sessionUrl={sessionUrl} mcpUrl={mcpUrl} legal={legal} autoRecordSeconds={autoRecordSeconds} />);
