import { ApiClient } from "@tarvik/api/client";
import { fetchWithin, RECORD_BOUNDS } from "@tarvik/api/time-limits";
import { AuthClient } from "../auth/auth-client";
import { readBuildConfig, serviceAddresses } from "../config";
import { buildPlatform, smokeRecordSeconds } from "../platform/bridge";
import { startWindowDrags } from "../platform/drag-regions";
import { nativeIpc } from "../platform/ipc";
import { developmentIdentity } from "../platform/sign-in";
import { ServiceStatus } from "../shared/logic/service-status";
import { createUpdateSource } from "../platform/update-source";
import { refuseDroppedFiles } from "./dropped-files";
import { MainRoot } from "../app/main-root";
import { mount } from "./mount";
import { reportRejection } from "../platform/page-log";

const config = readBuildConfig();
const { authUrl, authKey } = config;
const ipc = nativeIpc();
const platform = buildPlatform({
  ipc,
  authFactory: (core) =>
    authUrl && authKey
      ? new AuthClient({
          url: authUrl,
          apiKey: authKey,
          secureStore: core.secureStore,
          deepLinks: core.deepLinks,
          links: core.links,
          // A sign-in service that does not answer must not hold the start-up: its calls have the REST reads' bounds.
          fetch: fetchWithin(RECORD_BOUNDS),
        })
      : developmentIdentity(),
  updatesFactory:
    config.updates === "on" ? (core) => createUpdateSource({ invoke: (cmd, args) => ipc.invoke(cmd, args), secureStore: core.secureStore }) : undefined,
});
const service = new ServiceStatus();
const api = new ApiClient({
  baseUrl: config.restBase,
  getToken: () => platform.auth.token(),
  watch: service,
  onRejected: (path, error) => reportRejection(`REST answer of ${path}`, error.issues),
});
const autoRecordSeconds = await smokeRecordSeconds();
refuseDroppedFiles(document);
startWindowDrags(document, ipc);
const { sessionUrl, mcpUrl, legal } = serviceAddresses(config.restBase);
mount(<MainRoot platform={platform} api={api} sessionUrl={sessionUrl} mcpUrl={mcpUrl} legal={legal} autoRecordSeconds={autoRecordSeconds} service={service} />);
