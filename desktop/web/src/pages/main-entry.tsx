import { ApiClient } from "../api/client";
import { readBuildConfig, serviceAddresses } from "../config";
import { buildPlatform, smokeRecordSeconds } from "../platform/bridge";
import { nativeIpc } from "../platform/ipc";
import { developmentIdentity } from "../platform/sign-in";
import { createUpdateSource } from "../updates/update-source";
import { MainRoot } from "./main-root";
import { mount } from "./mount";
import { refuseDroppedFiles } from "./dropped-files";

const config = readBuildConfig();
const ipc = nativeIpc();
const platform = buildPlatform({
  ipc,
  authFactory: () => developmentIdentity(),
  updatesFactory:
    config.updates === "on" ? (core) => createUpdateSource({ invoke: (cmd, args) => ipc.invoke(cmd, args), secureStore: core.secureStore }) : undefined,
});
const api = new ApiClient({ baseUrl: config.restBase, getToken: () => platform.auth.token() });
const autoRecordSeconds = await smokeRecordSeconds();
refuseDroppedFiles(document);
const { sessionUrl, mcpUrl, legal } = serviceAddresses(config.restBase);
mount(<MainRoot platform={platform} api={api} sessionUrl={sessionUrl} mcpUrl={mcpUrl} legal={legal} autoRecordSeconds={autoRecordSeconds} />);
