// The account control at the foot of the home sidebar: the account menu of the settings screens.
import type { MainScreenProps } from "../screen-props";

export type AccountControlProps = MainScreenProps;

export { AccountMenu as AccountControl } from "../../settings/account-menu";
